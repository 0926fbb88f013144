<?php
// A Magento-like SOAP v2 store for tests, served by "php -S 127.0.0.1:PORT soap_store.php".
// STORE_WSDL names the service description to serve (document/literal or RPC/encoded);
// STORE_LOG the file where each decoded request is appended as one JSON line.
ini_set('soap.wsdl_cache_enabled', '0');

const SESSION = 'SESSION-7f3a';
const API_KEY = 'good-key';

function record($op, $params) {
    $line = ['op' => $op, 'params' => $params, 'action' => $_SERVER['HTTP_SOAPACTION'] ?? null];
    file_put_contents(getenv('STORE_LOG'), json_encode($line) . "\n", FILE_APPEND | LOCK_EX);
}

// The answers of the store, the same for both styles: lists are plain PHP lists, which the
// document/literal face wraps in "complexObjectArray" elements.
class Store {
    private function session($p) {
        if (!isset($p->sessionId) || $p->sessionId !== SESSION) {
            throw new SoapFault('5', 'Session expired. Try to relogin.');
        }
    }
    public function answer($op, $p) {
        record($op, $p);
        if ($op !== 'login' && $op !== 'endSession') {
            $this->session($p);
        }
        return $this->$op($p);
    }
    private function login($p) {
        if (!isset($p->apiKey) || $p->apiKey !== API_KEY) {
            throw new SoapFault('2', 'Access denied.');
        }
        return SESSION;
    }
    private function endSession($p) {
        return isset($p->sessionId) && $p->sessionId === SESSION;
    }
    private function directoryCountryList($p) {
        return [
            ['country_id' => 'BR', 'iso2_code' => 'BR', 'iso3_code' => 'BRA', 'name' => 'Brasil'],
            ['country_id' => 'PT', 'iso2_code' => 'PT', 'iso3_code' => 'PRT', 'name' => 'Portugal'],
        ];
    }
    private function directoryRegionList($p) {
        if ($p->country !== 'BR') {
            return [];
        }
        return [
            ['region_id' => '485', 'code' => 'SP', 'name' => 'São Paulo'],
            ['region_id' => '486', 'code' => 'RJ', 'name' => 'Rio de Janeiro'],
        ];
    }
    private function storeList($p) {
        return [['store_id' => 1, 'code' => 'default', 'website_id' => 1, 'group_id' => 1,
                 'name' => 'Loja', 'sort_order' => 0, 'is_active' => 1]];
    }
    private function magentoInfo($p) {
        return ['magento_version' => '1.9.4.5', 'magento_edition' => 'Community'];
    }
    private function customerCustomerList($p) {
        return [['customer_id' => 12, 'email' => 'ana@example.com', 'firstname' => 'Ana',
                 'taxvat' => '12345678909']];
    }
    private function customerCustomerInfo($p) {
        if ($p->customerId !== 12) {
            throw new SoapFault('102', 'Customer not exists.');
        }
        return ['customer_id' => 12, 'email' => 'ana@example.com', 'firstname' => 'Ana',
                'middlename' => 'M.', 'lastname' => 'Souza', 'taxvat' => '12345678909',
                'confirmation' => false];
    }
    private function customerAddressList($p) {
        return [
            ['customer_address_id' => 7, 'street' => "Rua das Flores, 10\nCentro",
             'postcode' => '01001-000', 'telephone' => '11 5555-0000', 'city' => 'São Paulo',
             'is_default_billing' => true, 'is_default_shipping' => false],
            ['customer_address_id' => 8, 'street' => 'Av. Brasil, 200', 'city' => 'Rio',
             'is_default_billing' => false, 'is_default_shipping' => true],
        ];
    }
    private function salesOrderList($p) {
        return [['increment_id' => '100000031', 'status' => 'pending', 'grand_total' => '150.00'],
                ['increment_id' => '100000032', 'status' => 'processing']];
    }
    private function salesOrderInfo($p) {
        if ($p->orderIncrementId === '100000099') {
            return null;  // a store answers no order for one it lost
        }
        if ($p->orderIncrementId !== '100000031') {
            throw new SoapFault('100', 'Requested order not exists.');
        }
        return [
            'increment_id' => '100000031', 'created_at' => '2026-03-01 10:20:30',
            'updated_at' => '2026-03-01 11:00:00', 'customer_id' => '12',
            'shipping_amount' => '15.0000', 'discount_amount' => '-5.0000',
            'shipping_method' => 'flatrate_flatrate', 'status' => 'pending',
            'shipping_address' => ['firstname' => 'Ana', 'street' => 'Rua das Flores, 10'],
            'items' => [
                ['item_id' => '1', 'product_id' => '41', 'product_type' => 'simple',
                 'sku' => 'CAM-AZ-M', 'name' => 'Camisa', 'qty_ordered' => '2.0000',
                 'price' => '70.0000', 'original_price' => '75.0000',
                 'discount_percent' => '0.0000', 'discount_amount' => '5.0000'],
                ['item_id' => '2', 'product_type' => 'simple', 'sku' => 'MEIA',
                 'qty_ordered' => '1.0000', 'price' => '10.0000'],
            ],
            'payment' => ['method' => 'checkmo', 'amount_ordered' => '150.0000'],
            'status_history' => [],
        ];
    }
    private function salesOrderAddComment($p) {
        return true;
    }
    private function catalogProductList($p) {
        return [['product_id' => '41', 'sku' => 'CAM-AZ-M', 'name' => 'Camisa', 'set' => '4',
                 'type' => 'simple', 'category_ids' => ['3', '5'], 'website_ids' => ['1']]];
    }
    private function catalogProductCreate($p) {
        return 321;
    }
    private function catalogProductUpdate($p) {
        return true;
    }
    private function catalogProductDelete($p) {
        return true;
    }
    private function catalogInventoryStockItemUpdate($p) {
        return 1;
    }
    private function catalogCategoryTree($p) {
        $leaf = ['category_id' => 5, 'parent_id' => 3, 'name' => 'Camisas', 'is_active' => 1,
                 'position' => 1, 'level' => 2, 'children' => []];
        return ['category_id' => 1, 'parent_id' => 0, 'name' => 'Root', 'position' => 0,
                'level' => 0,
                'children' => [['category_id' => 3, 'parent_id' => 1, 'name' => 'Roupas',
                                'is_active' => 1, 'position' => 1, 'level' => 1,
                                'children' => [$leaf]]]];
    }
    private function catalogProductAttributeOptions($p) {
        return [['label' => 'Azul', 'value' => '12'], ['label' => 'Verde', 'value' => '13']];
    }
    private function salesOrderShipmentCreate($p) {
        return '200000007';
    }
    private function salesOrderShipmentAddComment($p) {
        return true;
    }
}

require __DIR__ . '/soap_faces.php';
serve(new Store());
