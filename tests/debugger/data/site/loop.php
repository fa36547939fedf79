<?php
$i = 0;
echo "looping\n";
while (true) { $i++; }
