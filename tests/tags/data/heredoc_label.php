<?php
$intro = <<<
    Welcome
    ;

function greet(string $name): string
{
    return "Hello $name";
}
