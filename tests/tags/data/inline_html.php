<html>
<body>
<?php if ($loggedIn): ?>
  <p>Welcome <?= $user ?></p>
<?php else: ?>
  <p>function fake() {}</p>
<?php endif; ?>
<?php foreach ($items as $i) { ?>
  <li><?= $i ?></li>
<?php } ?>
<?php
function render_footer() { ?>
  <footer>}</footer>
<?php }
// a comment that ends at the close tag ?> <b>{</b>
<?php
function last_one() {}
