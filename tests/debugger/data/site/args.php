<?php
$n = count($argv);
echo implode(",", $argv), "\n";
