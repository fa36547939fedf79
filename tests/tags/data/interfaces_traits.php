<?php
interface Repository extends Countable, Traversable
{
    public function find(int $id): ?Entity;
}

trait Timestamps
{
    protected ?DateTime $created = null;

    public function touch(): void
    {
        $this->created = new DateTime();
    }
}

class Post implements Repository
{
    use Timestamps, SoftDeletes {
        SoftDeletes::delete insteadof Timestamps;
        touch as protected refresh;
    }

    public function find(int $id): ?Entity { return null; }
    public function count(): int { return 0; }
}
