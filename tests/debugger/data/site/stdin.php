<?php
$asked = 'name'; $tries = [1, 2]; echo "waiting\n";
$line = fgets(STDIN);
echo "got $line\n";
