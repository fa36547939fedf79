<?php
class Order
{
    public function __construct(
        private readonly Customer $customer,
        protected int|float $total = 0,
        public ?Address $shipTo = null,
        string $note = '',
    ) {
    }
}
