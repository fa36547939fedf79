<?php
function format_price(float $p, string $currency = "EUR"): string
{
    return sprintf('%.2f %s', $p, $currency);
}

function &refs(array &$list, ...$more) { return $list; }

function no_args() {}

$square = function ($x) use ($factor) { return $x * $factor; };
$cube = fn($x) => $x ** 3;

if (!function_exists('polyfill')) {
    function polyfill(
        int $a,
        int $b = 2, // trailing comment
    ): int {
        return $a + $b;
    }
}
