<?php
namespace {
    if (PHP_VERSION_ID < 80000) {
        function str_contains($h, $n) { return strpos($h, $n) !== false; }
    } elseif (defined('POLYFILL')) {
        function STR_CONTAINS($h, $n) { return false; }
    } else {
        function str_contains($h, $n) { return true; }
    }

    if (A) { class Box { public function get() {} } }
    elseif (B) { class Box { public function get() {} } }
    else { class Box { public function get() {} } }
}

namespace Other {
    function str_contains($h, $n) { return true; }
}
