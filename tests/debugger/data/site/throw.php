<?php
// Throws from a function and does not catch it.
function fail($n)
{
    $local = $n + 1;
    throw new RuntimeException("boom $n");
}
$a = 1;
fail($a);
echo "after\n";
