<?php
register_shutdown_function(function () { echo "shut down\n"; });
class Last { function __destruct() { echo "destructed\n"; } }
$last = new Last();
for ($i = 0; $i < 2000; $i++) {
    echo str_repeat("y", 999), "\n";
}
