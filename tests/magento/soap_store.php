<?php
// A Magento-like SOAP v2 store for tests, served by "php -S 127.0.0.1:PORT soap_store.php".
// STORE_WSDL names the service description to serve; STORE_LOG the file where each
// decoded request is appended as one JSON line.
ini_set('soap.wsdl_cache_enabled', '0');

const SESSION = 'SESSION-7f3a';
const API_KEY = 'good-key';

function record($op, $params) {
    file_put_contents(getenv('STORE_LOG'), json_encode(['op' => $op, 'params' => $params]) . "\n",
                      FILE_APPEND | LOCK_EX);
}

class Store {
    private function session($p) {
        if (!isset($p->sessionId) || $p->sessionId !== SESSION) {
            throw new SoapFault('5', 'Session expired. Try to relogin.');
        }
    }
    private function items(array $rows) {
        return ['result' => ['complexObjectArray' => $rows]];
    }
    public function login($p) {
        record('login', $p);
        if (!isset($p->apiKey) || $p->apiKey !== API_KEY) {
            throw new SoapFault('2', 'Access denied.');
        }
        return ['result' => SESSION];
    }
    public function endSession($p) {
        record('endSession', $p);
        return ['result' => isset($p->sessionId) && $p->sessionId === SESSION];
    }
    public function directoryCountryList($p) {
        record('directoryCountryList', $p);
        $this->session($p);
        return $this->items([
            ['country_id' => 'BR', 'iso2_code' => 'BR', 'iso3_code' => 'BRA', 'name' => 'Brasil'],
            ['country_id' => 'PT', 'iso2_code' => 'PT', 'iso3_code' => 'PRT', 'name' => 'Portugal'],
        ]);
    }
    public function directoryRegionList($p) {
        record('directoryRegionList', $p);
        $this->session($p);
        if ($p->country !== 'BR') {
            return ['result' => []];
        }
        return $this->items([
            ['region_id' => '485', 'code' => 'SP', 'name' => 'São Paulo'],
            ['region_id' => '486', 'code' => 'RJ', 'name' => 'Rio de Janeiro'],
        ]);
    }
    public function storeList($p) {
        record('storeList', $p);
        $this->session($p);
        return $this->items([['store_id' => 1, 'code' => 'default', 'website_id' => 1,
                              'group_id' => 1, 'name' => 'Loja', 'sort_order' => 0,
                              'is_active' => 1]]);
    }
    public function magentoInfo($p) {
        record('magentoInfo', $p);
        $this->session($p);
        return ['result' => ['magento_version' => '1.9.4.5', 'magento_edition' => 'Community']];
    }
    public function customerCustomerList($p) {
        record('customerCustomerList', $p);
        $this->session($p);
        return $this->items([['customer_id' => 12, 'email' => 'ana@example.com',
                              'firstname' => 'Ana', 'taxvat' => '12345678909']]);
    }
    public function catalogProductUpdate($p) {
        record('catalogProductUpdate', $p);
        $this->session($p);
        return ['result' => true];
    }
}

if ($_SERVER['REQUEST_METHOD'] === 'GET') {
    $address = 'http://' . $_SERVER['HTTP_HOST'] . '/index.php/api/v2_soap/index/';
    header('Content-Type: text/xml; charset=utf-8');
    echo preg_replace('/location="[^"]*"/', 'location="' . $address . '"',
                      file_get_contents(getenv('STORE_WSDL')));
    return;
}
$server = new SoapServer(getenv('STORE_WSDL'), ['cache_wsdl' => WSDL_CACHE_NONE]);
$server->setObject(new Store());
$server->handle();
