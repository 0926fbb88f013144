<?php
// The two faces of the test stores' SOAP service: document/literal (WS-I) and RPC/encoded,
// over any store object with answer($op, $params).

// Lists become {"complexObjectArray": list} at every depth, as the WS-I service writes them.
function literal($v) {
    if (!is_array($v)) {
        return $v;
    }
    $out = array_map('literal', $v);
    return array_is_list($v) ? ['complexObjectArray' => $out] : $out;
}

// Document/literal: one wrapper object in, one wrapper with "result" out.
class LiteralFace {
    private $store;
    public function __construct($store) { $this->store = $store; }
    public function __call($op, $args) {
        return ['result' => literal($this->store->answer($op, $args[0]))];
    }
}

// RPC/encoded: the parts come as arguments, named here after the description's messages.
class RpcFace {
    private $store;
    private $parts = [];
    public function __construct($wsdl, $store) {
        $this->store = $store;
        // The description's messages and their parts, in order (no DOM extension needed).
        preg_match_all('/<wsdl:message name="(\w+)">(.*?)<\/wsdl:message>/s',
                       file_get_contents($wsdl), $messages, PREG_SET_ORDER);
        foreach ($messages as [, $name, $body]) {
            preg_match_all('/<wsdl:part name="(\w+)"/', $body, $parts);
            $this->parts[$name] = $parts[1];
        }
    }
    public function __call($op, $args) {
        $p = new stdClass();
        foreach ($this->parts[$op . 'Request'] ?? $this->parts[$op] ?? [] as $i => $name) {
            $p->$name = $args[$i] ?? null;
        }
        return $this->store->answer($op, $p);
    }
}

// The RPC/encoded description $text with more operations, as a store's customised one
// has: $ops is {"<operation>": {"in": {"<part>": "<type>", ...}, "out": "<type>"}}, the parts
// in order, types as the description writes them ("xsd:int", "typens:<complex type>").
function with_operations($text, $ops) {
    $body = '<soap:body namespace="urn:Magento" use="encoded" ' .
            'encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" />';
    $messages = $port = $binding = '';
    foreach ($ops as $op => $signature) {
        $parts = '';
        foreach ($signature['in'] as $part => $type) {
            $parts .= "<wsdl:part name=\"$part\" type=\"$type\" />";
        }
        $messages .= "<wsdl:message name=\"{$op}Request\">$parts</wsdl:message>" .
                     "<wsdl:message name=\"{$op}Response\"><wsdl:part name=\"result\" " .
                     "type=\"{$signature['out']}\" /></wsdl:message>";
        $port .= "<wsdl:operation name=\"$op\"><wsdl:input message=\"typens:{$op}Request\" />" .
                 "<wsdl:output message=\"typens:{$op}Response\" /></wsdl:operation>";
        $binding .= "<wsdl:operation name=\"$op\"><soap:operation " .
                    "soapAction=\"urn:Mage_Api_Model_Server_V2_HandlerAction\" />" .
                    "<wsdl:input>$body</wsdl:input><wsdl:output>$body</wsdl:output></wsdl:operation>";
    }
    $text = preg_replace('/<wsdl:portType /', $messages . '$0', $text, 1);
    $text = str_replace('</wsdl:portType>', $port . '</wsdl:portType>', $text);
    return str_replace('</wsdl:binding>', $binding . '</wsdl:binding>', $text);
}

// Serves the description (GET) or one request (POST) of STORE_WSDL, answered by $store;
// with $ops, the description with those operations added (see with_operations), written
// beside STORE_LOG.
function serve($store, $ops = []) {
    $wsdl = getenv('STORE_WSDL');
    if ($ops) {
        $added = dirname(getenv('STORE_LOG')) . '/store.wsdl';
        file_put_contents($added, with_operations(file_get_contents($wsdl), $ops), LOCK_EX);
        $wsdl = $added;
    }
    if ($_SERVER['REQUEST_METHOD'] === 'GET') {
        $address = 'http://' . $_SERVER['HTTP_HOST'] . '/index.php/api/v2_soap/index/';
        header('Content-Type: text/xml; charset=utf-8');
        echo preg_replace('/location="[^"]*"/', 'location="' . $address . '"', file_get_contents($wsdl));
        return;
    }
    $server = new SoapServer($wsdl, ['cache_wsdl' => WSDL_CACHE_NONE]);
    $rpc = strpos(file_get_contents($wsdl), 'style="rpc"') !== false;
    $server->setObject($rpc ? new RpcFace($wsdl, $store) : new LiteralFace($store));
    $server->handle();
}
