<?php
namespace App;

const DEBUG = false, LEVEL = 3;
define('APP_NAME', 'shop');
define("APP_HOME", __DIR__);
define('App\\QUALIFIED', 1);
