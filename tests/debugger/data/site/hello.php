<?php
echo "Hello";
echo " World";
$done = 1;
