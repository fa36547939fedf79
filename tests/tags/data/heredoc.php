<?php
$html = <<<HTML
    <div class="{$cls['a}b']}">
    function notAFunction() { }
    </div>
    HTML;

$raw = <<<'RAW'
class NotAClass {
RAW;

function after_heredoc(): string { return <<<EOT
  }
  EOT; }
