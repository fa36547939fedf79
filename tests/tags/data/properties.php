<?php
class Settings
{
    public $plain;
    var $old = 'x';
    public static int $instances = 0;
    private readonly array $values;
    protected ?\App\Store\Repo $repo = null, $spare;
    public const VERSION = '1.0', BUILD = 42;
    final public const int LIMIT = 10;
}
