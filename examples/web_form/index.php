<?php
// A CGI web application: a form whose values arrive by GET (the name in the address) and
// by POST (the message typed in the form).
$name = $_GET['name'] ?? '';
$message = $_POST['message'] ?? '';
$safe = fn(string $s): string => htmlspecialchars($s, ENT_QUOTES);
?>
<html>
<head><title>Guest book</title></head>
<body>
<h1>Guest book</h1>
<?php if ($name !== '') { ?>
<p>GET name: <?= $safe($name) ?></p>
<?php } ?>
<?php if ($message !== '') { ?>
<p>POST message: <?= $safe($message) ?></p>
<?php } ?>
<form method="post" action="?name=<?= urlencode($name !== '' ? $name : 'guest') ?>">
  <label>Message <input type="text" name="message"></label>
  <input type="submit" value="Send">
</form>
</body>
</html>
