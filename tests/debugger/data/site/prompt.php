<?php
echo "Your name? ";
$name = trim((string)fgets(STDIN));
echo "Hi $name\n";
