<?php
// Writes the tags of the installed PHP's own library, read through reflection, as tag lines:
// functions with their parameters and return types, classes, interfaces and enums with their
// methods, constants and properties, and global constants. The file field names the
// extension, so the symbol browser groups the tags by extension. Namespaced names are written
// short with a namespace attribute, parents and types fully qualified, as the tags tool does.
// Usage: php exttags.php OUTPUT.tag

function type_text(?ReflectionType $type): string
{
    return $type === null ? '' : str_replace(["\t", "\n"], ' ', (string)$type);
}

function param_text(ReflectionFunctionAbstract $f): string
{
    $parts = [];
    foreach ($f->getParameters() as $p) {
        $text = '';
        $type = type_text($p->getType());
        if ($type !== '') {
            $text .= $type . ' ';
        }
        if ($p->isPassedByReference()) {
            $text .= '&';
        }
        if ($p->isVariadic()) {
            $text .= '...';
        }
        $text .= '$' . $p->getName();
        if ($p->isOptional() && !$p->isVariadic()) {
            $default = null;
            try {
                if ($p->isDefaultValueAvailable()) {
                    $default = $p->isDefaultValueConstant()
                        ? $p->getDefaultValueConstantName()
                        : var_export($p->getDefaultValue(), true);
                }
            } catch (Throwable $e) {
                $default = null;
            }
            $text .= ' = ' . ($default === null ? '?' : preg_replace('/\s+/', ' ', $default));
        }
        $parts[] = $text;
    }
    return '(' . implode(', ', $parts) . ')';
}

function line(array $fields): string
{
    [$name, $file, $kind] = $fields;
    $out = "$name\t$file\t0;\"\t$kind";
    foreach (array_slice($fields, 3) as $attr) {
        if ($attr !== null && $attr !== '') {
            $out .= "\t" . str_replace(["\t", "\n", "\r"], ' ', $attr);
        }
    }
    return $out . "\n";
}

function namespace_attr($reflection): ?string
{
    $ns = $reflection->getNamespaceName();
    return $ns === '' ? null : "namespace:$ns";
}

function extension_of($reflection): string
{
    $ext = $reflection->getExtensionName();
    return $ext === false || $ext === '' ? 'Core' : $ext;
}

$out = '';
$functions = get_defined_functions()['internal'];
sort($functions);
foreach ($functions as $name) {
    $f = new ReflectionFunction($name);
    $type = type_text($f->getReturnType() ?? ($f->hasTentativeReturnType() ? $f->getTentativeReturnType() : null));
    $out .= line([$f->getShortName(), extension_of($f), 'f', namespace_attr($f),
                  'parameters:' . param_text($f), $type === '' ? null : "type:$type"]);
}

$classes = array_merge(get_declared_classes(), get_declared_interfaces(), get_declared_traits());
sort($classes);
foreach ($classes as $name) {
    $c = new ReflectionClass($name);
    if (!$c->isInternal()) {
        continue;
    }
    $ext = extension_of($c);
    $parent = $c->getParentClass();
    $short = $c->getShortName();
    $ns = namespace_attr($c);
    $out .= line([$short, $ext, 'c', $parent ? 'inherits:' . $parent->getName() : null, $ns,
                  $c->getInterfaceNames() ? 'implements:' . implode(',', $c->getInterfaceNames()) : null]);
    foreach ($c->getReflectionConstants() as $k) {
        if ($k->getDeclaringClass()->getName() === $c->getName()) {
            $out .= line([$k->getName(), $ext, 'd', "class:$short", $ns]);
        }
    }
    foreach ($c->getProperties() as $p) {
        if ($p->getDeclaringClass()->getName() === $c->getName() && !$p->isPrivate()) {
            $type = type_text($p->getType());
            $out .= line(['$' . $p->getName(), $ext, 'v', "class:$short", $ns,
                          $p->isProtected() ? 'access:protected' : null,
                          $p->isStatic() ? 'properties:static' : null,
                          $type === '' ? null : "type:$type"]);
        }
    }
    foreach ($c->getMethods() as $m) {
        if ($m->getDeclaringClass()->getName() === $c->getName() && !$m->isPrivate()) {
            $rt = $m->getReturnType() ?? ($m->hasTentativeReturnType() ? $m->getTentativeReturnType() : null);
            $type = type_text($rt);
            $out .= line([$m->getName(), $ext, 'm', "class:$short", $ns,
                          $m->isProtected() ? 'access:protected' : null,
                          $m->isStatic() ? 'properties:static' : null,
                          'parameters:' . param_text($m), $type === '' ? null : "type:$type"]);
        }
    }
}

foreach (get_defined_constants(true) as $ext => $constants) {
    if ($ext === 'user') {
        continue;
    }
    foreach (array_keys($constants) as $name) {
        $out .= line([$name, $ext, 'd']);
    }
}

if ($argc < 2) {
    fwrite(STDERR, "usage: php exttags.php OUTPUT.tag\n");
    exit(2);
}
$target = $argv[1];
@mkdir(dirname($target), 0777, true);
$temp = $target . '.part';
if (file_put_contents($temp, "!_TAG_PROGRAM_NAME\texttags (PHP " . PHP_VERSION . ")\n" . $out) === false
    || !rename($temp, $target)) {
    fwrite(STDERR, "cannot write $target\n");
    exit(1);
}
