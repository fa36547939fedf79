<?php
// Helpers the debugged program includes.
function add($a, $b)
{
    $sum = $a + $b;
    return $sum;
}

function describe(array $items)
{
    $count = count($items);
    return "$count items";
}
