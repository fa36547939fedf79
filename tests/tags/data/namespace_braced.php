<?php
namespace Shop\Catalog {
    use Shop\Base\Item as BaseItem;

    class Product extends BaseItem
    {
        public function price(): Money { return new Money(); }
    }

    function find(int $id): ?Product { return null; }
}

namespace {
    class Product extends BaseItem {}

    function find(int $id) {}
}
