<?php
for ($i = 0; $i < 20000; $i++) ${'v' . $i} = $i;
$end = 1;
echo $end;
