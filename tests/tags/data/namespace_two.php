<?php
namespace A;

use Lib\Base;

class Cart extends Base
{
    public function add() {}
}

namespace B;

class Cart extends Base
{
    public function add() {}
}

trait Logs {}

class Sub extends \A\Cart
{
    use Logs;
}
