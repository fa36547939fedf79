<?php
for ($i = 0; $i < 2000; $i++) {
    echo str_repeat("x", 999), "\n";
}
