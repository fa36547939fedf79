<?php
class Base
{
    public function save($force = false) {}
}

final class Cart extends Base
{
    private $items = [];

    public function addItem($id, $qty = 1)
    {
        $this->items[$id] = $qty;
    }
}

abstract class Shape { abstract protected function area(): float; }
$anon = new class extends Base { public function hidden() {} };
echo Cart::class;
