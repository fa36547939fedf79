<?php
$a = "plain $name and {$user->name} and {$map["key}"]} and ${var}";
$b = "nested {$obj->call("inner {$x['}']}")} end";
$c = `ls {$dir}`;
$d = 'single { and } and \' quote';
function after_strings() {}
