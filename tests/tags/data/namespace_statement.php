<?php
declare(strict_types=1);

namespace App\Models;

use App\Contracts\Storable;
use Vendor\Orm\{Entity, Column as Col};
use function Vendor\helper;
use const Vendor\LIMIT;

abstract class Model extends Entity implements Storable
{
    public function save(): static { return $this; }
}

final class Cart extends Model
{
    private ?Col $column = null;

    public function __construct(private Cart|Storable $parent) {}

    public function items(): \ArrayObject|Line { return new \ArrayObject(); }
}

class Order extends \Legacy\Order {}
class Basket extends namespace\Cart {}
class Invoice extends Col\Sub {}

function total(Cart $c): float { return 0.0; }
const TAX = 0.2;
define('GLOBAL_FLAG', true);
