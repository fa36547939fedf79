<?php
// Calls one function twice.
function twice($n)
{
    $double = $n * 2;
    return $double;
}

$first = twice(1);
$second = twice(3);
echo "$first $second\n";
