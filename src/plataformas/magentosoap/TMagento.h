#pragma once
// The Magento (Bis2Bis) connector: a Magento 1 store over SOAP v2 in its WS-I form. It
// imports the orders of the settings' status with their customers, reports invoices back
// as comments, and sends colour options, simple and configurable products and customers.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "plataformas/magentosoap/ConectorMagentoSoap.h"

namespace untMagentoSoap_Tarsi {
class Mage_Api_Model_Server_Wsi_HandlerPortType;
class salesOrderEntity;
class salesOrderListResponseParam;
class catalogProductCreateEntity;
}  // namespace untMagentoSoap_Tarsi

namespace data {
class ClientDataSet;
}

class TMagento : public plataformas::ConectorMagentoSoap {
 public:
  TMagento();
  ~TMagento() override;

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;
  bool EnviaCores() override;
  bool EnviaClientes() override;
  void EnviaImagem(const std::string& psArquivo64, const std::string& psCodigo,
                   const std::string& psIdSite, const std::string& psDescricao) override;

  // The password of a customer the connector creates: random, one per customer.
  virtual std::string SenhaCliente();

 private:
  using Porta = untMagentoSoap_Tarsi::Mage_Api_Model_Server_Wsi_HandlerPortType;
  using Dados = untMagentoSoap_Tarsi::catalogProductCreateEntity;

  void RecusaCliente(const std::string& prefixo, const std::exception& e,
                     const data::DataSet& cliente);

  plataformas::PedidoMapeado MapeiaPedido(const untMagentoSoap_Tarsi::salesOrderEntity& pedido,
                                          const std::string& chave);
  void LeCliente(const untMagentoSoap_Tarsi::salesOrderEntity& pedido,
                 plataformas::PedidoMapeado& p);
  void RetornaNota(const std::string& pedCli, const std::string& fatura, const std::string& chave,
                   const std::string& numero, bool& resposta);

  // Options of the store attribute `codigo` of attribute set 4: upper-case label → value.
  void CarregaOpcoesAtributo(const std::string& codigo, std::map<std::string, std::string>& lista);
  std::string BuscaIDLista(const std::string& rotulo) const;
  // The store id of the product with exactly this SKU; none when the store has none.
  // ProcuraProduto raises when the look-up fails; BuscaIDProduto logs it and answers none.
  std::optional<std::string> ProcuraProduto(const std::string& sku);
  std::optional<std::string> BuscaIDProduto(const std::string& sku);
  std::unique_ptr<Dados> DadosSimples(const data::ClientDataSet& linha) const;
  void EnviaLinha(data::ClientDataSet& linha, bool& enviado);
  bool CriaLinha(data::ClientDataSet& linha, const Criacao& registro, const std::string& md5);
  void EnviaConfiguravel(const std::string& codigo, double total);
  int CriaProduto(const std::string& tipo, const std::string& sku, std::unique_ptr<Dados> dados);
  bool AlteraProduto(const std::string& id, std::unique_ptr<Dados> dados);

  std::unique_ptr<Porta> FServer;
  std::unique_ptr<untMagentoSoap_Tarsi::salesOrderListResponseParam> FLstPedidos;
  std::map<std::string, std::string> FLstCores;
};
