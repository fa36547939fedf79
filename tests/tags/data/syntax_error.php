<?php
class Broken
{
    public function fine() {}

    public function open()
    {
        if (true) {
}
