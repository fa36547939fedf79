<?php
namespace Shop;

use \Lib\Money, Lib\Tax as Vat;
use Lib\{Address, Geo\Point as Where, function distance, const EARTH};
use function Lib\format;
use Lib\Sub; // a namespace imported by its last part

class Order
{
    use Traits\Timestamps; // a trait: no import

    public ?Money $total = null;
    public Vat $vat;
    public Where|Address $to;
    public Sub\Line $line;
    public Timestamps $stamp;
}
