<?php
require __DIR__ . '/inc.php';

$x = 2;
$list = ['one', 'two', ['deep' => true]];
$r = add($x, 3);
echo "r=$r\n";
$text = describe($list);
echo "$text\n";
$i = 0;
echo "done\n";
