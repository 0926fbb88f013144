#pragma once
// The Magento (Híbrido) connector: a Magento 1 store over SOAP v2 in the RPC/encoded style.
// It imports the store's "processing" orders with the customers of groups 0 to 3, sends
// colour and size options, simple products with their stock under one configurable product
// per code, and reports invoices, shipments and deliveries back in three phases.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plataformas/magentosoap/ConectorMagentoSoap.h"
#include "untMagentoSOAPDravi.h"

namespace db {
class TJovQuery;
}

class TMagentoDravi : public plataformas::ConectorMagentoSoap {
 public:
  TMagentoDravi();
  ~TMagentoDravi() override;

  struct Sku {
    std::string codigo, cor, tam;
  };

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;
  bool EnviaTamanhos() override;
  bool EnviaCores() override;

  // The store SKU code-colour-size read back; a colour the ERP does not price may belong
  // to a code that holds a hyphen itself.
  Sku SeparaSKU(const std::string& sku);
  bool CorExisteERP(const std::string& cor);

 private:
  using Opcoes = std::map<std::string, std::string>;  // upper-case label → option id
  static constexpr const char* kEventoRastreio = "Envio de Rastreio";
  struct Exportacao;

  void CopiasEmArquivo(bool ligadas);
  void CarregaOpcoesAtributo(const std::string& codigo, const std::string& descricao,
                             Opcoes& lista);
  void CarregaConfiguraveisSite();
  void CarregaClientesSite();
  static std::string BuscaIDLista(const std::string& rotulo, const Opcoes& lista);

  plataformas::PedidoMapeado MapeiaPedido(const untMagentoSOAPDravi::salesOrderEntity& pedido,
                                          const std::string& chave);
  void LeCliente(const untMagentoSOAPDravi::salesOrderEntity& pedido, const std::string& chave,
                 plataformas::PedidoMapeado& p);
  void LeItens(const untMagentoSOAPDravi::salesOrderEntity& pedido, plataformas::PedidoMapeado& p);

  // Order return: one phase's rows, and the store's order `pedCli`; none, after the "E"
  // line `falha` + why, when the read fails or the reply holds no order.
  std::unique_ptr<db::TJovQuery> ConsultaRetorno(const std::vector<std::string>& linhas,
                                                 const std::string& colecao,
                                                 const std::string& alias, int dias,
                                                 const std::string& ordem = "");
  std::unique_ptr<untMagentoSOAPDravi::salesOrderEntity> PedidoSite(const std::string& pedCli,
                                                                    const std::string& falha,
                                                                    bool& flag);
  void FaseFaturados(const std::string& colecao, bool& flag);
  void FaseEnviados(const std::string& colecao, bool& flag);
  // One order of phase 2: its store reply and its ERP row's values.
  struct Remessa {
    const untMagentoSOAPDravi::salesOrderEntity& pedido;
    std::string pedCli, numero, documento, entrega;
  };
  static Criacao RegistroRemessa(const Remessa& r);
  void EnviaStatusEnviado(const Remessa& r, bool& flag);
  bool EnviaRemessa(const Remessa& r);
  std::string RemessaDoPedido(const Remessa& r, bool& rastreado);
  void FaseEntregues(const std::string& colecao, bool& flag);

  // Product export.
  bool AdicionaOpcao(int atributo, const std::string& valor,
                     std::initializer_list<const char*> lojas, const std::string& erro);
  std::unique_ptr<db::TJovQuery> ConsultaProdutos(const std::string& colecao);
  void EnviaLinha(db::TJovQuery& q, Exportacao& e);
  bool EnviaEstoque(const std::string& id, double estoque, const std::string& sku, bool novo);
  void CriaSimples(db::TJovQuery& q, Exportacao& e,
                   untMagentoSOAPDravi::catalogProductCreateEntity& dados, const std::string& sku,
                   const std::string& md5);
  // A refused create of `sku`: one the store already has by that SKU is linked instead.
  void RecusaCriacao(const std::exception& ex, db::TJovQuery& q, const std::string& sku);
  void EnviaConfiguravel(const Exportacao& e);
  int BuscaIDConfiguravel(const std::string& sku);
  std::string BuscaIDProduto(const std::string& sku);
  // Writes the row's store id (when given) and digest; GravaCarimbo raises on failure,
  // Carimba logs it.
  void Carimba(const std::string& codigo, const std::string& cor, const std::string& tam,
               std::optional<std::string> id, const std::string& md5);
  void GravaCarimbo(const std::string& codigo, const std::string& cor, const std::string& tam,
                    std::optional<std::string> id, const std::string& md5);

  std::unique_ptr<untMagentoSOAPDravi::PortType> FServer;
  untMagentoSOAPDravi::salesOrderListEntityArray FLstPedidos;
  untMagentoSOAPDravi::catalogProductEntityArray FLstProdutos;
  untMagentoSOAPDravi::customerCustomerEntityArray FListClientes;
  Opcoes FLstCores, FLstTamanhos;
};
