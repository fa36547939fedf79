<?php
function total(array $items): int
{
    $sum = array_sum(array_map('intval', $items);
    return $sum;
}

function count_items(array $items): int
{
    return count($items);
}
