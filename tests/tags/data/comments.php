<?php
/**
 * A doc comment that mentions class Fake { and function fake()
 */
class Real // class Other {
{
    /* function hidden() { */
    public function visible() {}
}
