<?php
// A Magento-like SOAP v2 store for the connector tests, served by
// "php -S 127.0.0.1:PORT connector_store.php". STORE_WSDL names the service description
// (document/literal or RPC/encoded), STORE_LOG the file where each decoded request is
// appended as one JSON line, STORE_DATA a JSON file read at every request with the store's
// answers, so a test can change them between passes:
//   {"apiKey": "...", "ops": {"<operation>": ANSWER}, "operations": {...}}
// "operations" adds operations to an RPC/encoded description (see with_operations in
// soap_faces.php), as a store's customised description does.
// ANSWER is the value answered as it stands, or {"__fault": "message"} (a SOAP fault), or
// {"__by": "<request member>", "cases": {"<value>": ANSWER}, "default": ANSWER}; the member
// may be a dotted path ("filters.filter.complexObjectArray.value"), a list taken at its first
// entry.
// {"__seen": "<operation>", "with": "<text>", "then": ANSWER, "else": ANSWER} answers "then"
// once the store received a request of that operation carrying that text (a store that
// lists what it created), and
// {"__drop": true} takes the request and drops the connection without a whole reply, and
// {"__http": STATUS, "body": "<text>"} answers that status with that page, no SOAP fault in
// it (a server's or a proxy's error page).
// An operation without an answer answers null; "login" answers the session id (a fault for
// another key) unless "ops" gives it an answer of its own.
// {"bytes": ["<text>", "<hex>"]} next to "ops" sends every <text> of a reply as those
// bytes (a store writing one field in another encoding; the same length keeps the reply's
// Content-Length right).
ini_set('soap.wsdl_cache_enabled', '0');

const SESSION = 'SESSAO-c0nect0r';

function record($op, $params) {
    $line = ['op' => $op, 'params' => $params];
    file_put_contents(getenv('STORE_LOG'), json_encode($line) . "\n", FILE_APPEND | LOCK_EX);
}

function data() {
    static $data = null;
    if ($data === null) {
        $data = json_decode(file_get_contents(getenv('STORE_DATA')), true) ?? [];
    }
    return $data;
}

// Whether a request of $op, carrying the text $with when given, was received.
function seen($op, $with) {
    $log = @file(getenv('STORE_LOG')) ?: [];
    foreach ($log as $line) {
        if (strpos($line, '"op":' . json_encode($op) . ',') !== false &&
            ($with === null || strpos($line, json_encode($with)) !== false)) {
            return true;
        }
    }
    return false;
}

// A reply cut short: its length promised, a few bytes sent, the connection closed.
function drop() {
    while (ob_get_level() > 0) {
        ob_end_clean();
    }
    header('Content-Type: text/xml; charset=utf-8');
    header('Content-Length: 65536');
    echo '<?xml';
    flush();
    exit;
}

// An error page in place of a SOAP reply.
function page($status, $body) {
    while (ob_get_level() > 0) {
        ob_end_clean();
    }
    http_response_code($status);
    header('Content-Type: text/html; charset=utf-8');
    echo $body;
    flush();
    exit;
}

function resolve($answer, $p) {
    if (is_array($answer) && array_key_exists('__fault', $answer)) {
        throw new SoapFault('1', $answer['__fault']);
    }
    if (is_array($answer) && array_key_exists('__drop', $answer)) {
        drop();
    }
    if (is_array($answer) && array_key_exists('__http', $answer)) {
        page($answer['__http'], $answer['body'] ?? '');
    }
    if (is_array($answer) && array_key_exists('__seen', $answer)) {
        $yes = seen($answer['__seen'], $answer['with'] ?? null);
        return resolve($yes ? $answer['then'] : ($answer['else'] ?? null), $p);
    }
    if (is_array($answer) && array_key_exists('__by', $answer)) {
        $v = $p;
        foreach (explode('.', $answer['__by']) as $part) {
            if (is_array($v)) {
                $v = $v[0] ?? null;
            }
            $v = is_object($v) && isset($v->$part) ? $v->$part : null;
        }
        $key = is_scalar($v) ? (string)$v : '';
        $cases = $answer['cases'] ?? [];
        return resolve(array_key_exists($key, $cases) ? $cases[$key] : ($answer['default'] ?? null), $p);
    }
    return $answer;
}

class Store {
    public function answer($op, $p) {
        record($op, $p);
        if ($op === 'login') {
            $ops = data()['ops'] ?? [];
            if (array_key_exists('login', $ops)) {
                return resolve($ops['login'], $p);
            }
            if (!isset($p->apiKey) || $p->apiKey !== (data()['apiKey'] ?? 'good-key')) {
                throw new SoapFault('2', 'Access denied.');
            }
            return SESSION;
        }
        if (!isset($p->sessionId) || $p->sessionId !== SESSION) {
            throw new SoapFault('5', 'Session expired. Try to relogin.');
        }
        $ops = data()['ops'] ?? [];
        if ($op === 'endSession' && !array_key_exists($op, $ops)) {
            return true;
        }
        return resolve($ops[$op] ?? null, $p);
    }
}

$bytes = data()['bytes'] ?? null;
if (is_array($bytes)) {
    ob_start(function ($out) use ($bytes) {
        return str_replace($bytes[0], hex2bin($bytes[1]), $out);
    });
}

require __DIR__ . '/soap_faces.php';
serve(new Store(), data()['operations'] ?? []);
