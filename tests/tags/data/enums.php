<?php
enum Suit: string implements HasLabel
{
    case Hearts = 'H';
    case Spades = 'S';

    const Wild = self::Spades;

    public function label(): string
    {
        return match ($this) {
            Suit::Hearts => 'Hearts',
            Suit::Spades => 'Spades',
        };
    }

    public static function fromChar(string $c): self { return self::from($c); }
}

enum Status
{
    case Active;
    case Inactive;
}
