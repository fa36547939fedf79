<?php
echo "waiting\n";
$line = fgets(STDIN);
echo "got $line\n";
