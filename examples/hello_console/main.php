<?php
// A console program: greets whoever is named on its command line.
require __DIR__ . '/lib/greeting.inc';

$names = array_slice($argv, 1);
if (count($names) === 0) {
    $names = ['world'];
}
foreach ($names as $name) {
    echo greeting($name), "\n";
}
echo count_words('one two three'), " words\n";
