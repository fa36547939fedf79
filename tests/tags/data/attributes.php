<?php
#[Entity(table: 'users')]
#[Index(['name', 'mail'])]
class User
{
    #[Column(type: 'string', length: 80)]
    public string $name;

    #[Route('/user/{id}', methods: ['GET'])]
    public function show(#[FromPath] int $id, #[\SensitiveParameter] string $pw): Response
    {
        return new Response();
    }
}
# a hash comment with #[ not an attribute
function plain() {}
