#pragma once
// The Magento (Fenwa) connector: a Magento 1 store over SOAP v2 in the wrapped document
// style. It imports the store's "pending" and "processing" orders with their customers and
// sends price, weight and stock of the products already linked to ERP rows, and the price
// of their configurable products.
#include <memory>
#include <string>

#include "plataformas/magentosoap/ConectorMagentoSoap.h"

namespace untMagentoSOAPFenwa {
class PortType;
class salesOrderEntity;
class salesOrderListResponseParam;
class catalogProductListResponseParam;
class catalogProductCreateEntity;
}  // namespace untMagentoSOAPFenwa

namespace db {
class TJovQuery;
}

class TMagentoFenwa : public plataformas::ConectorMagentoSoap {
 public:
  TMagentoFenwa();
  ~TMagentoFenwa() override;

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool EnviaProdutos() override;

 private:
  struct ProdutoERP {
    std::string codigo, cor, tam;
    double preco = 0;
  };
  // The parent line's values, for the simple lines sold through a configurable one.
  struct LinhaPai {
    double preco = 0, precoOriginal = 0, desconto = 0;
  };
  // The state of the product-and-colour group being exported.
  struct Grupo {
    std::string codAnt, descricao, descricao2;
    double preco = 0;
    std::string peso = "0";
    bool enviado = false;
  };

  void CarregaConfiguraveisSite();
  plataformas::PedidoMapeado MapeiaPedido(const untMagentoSOAPFenwa::salesOrderEntity& pedido,
                                          const std::string& chave);
  void LeCliente(const untMagentoSOAPFenwa::salesOrderEntity& pedido,
                 plataformas::PedidoMapeado& p);
  void LeItens(const untMagentoSOAPFenwa::salesOrderEntity& pedido, plataformas::PedidoMapeado& p);
  bool BuscaProdutoERP(const std::string& id, ProdutoERP& produto);

  std::unique_ptr<db::TJovQuery> ConsultaProdutos(const std::string& grupo);
  void EnviaLinha(db::TJovQuery& q, Grupo& g);
  bool AtualizaProduto(const std::string& id,
                       std::unique_ptr<untMagentoSOAPFenwa::catalogProductCreateEntity> dados);
  void AtualizaConfiguravel(const Grupo& g);
  std::string BuscaIDConfiguravel(const std::string& sku) const;

  std::unique_ptr<untMagentoSOAPFenwa::PortType> FServer;
  std::unique_ptr<untMagentoSOAPFenwa::salesOrderListResponseParam> FLstPedidos;
  std::unique_ptr<untMagentoSOAPFenwa::catalogProductListResponseParam> FLstProdutos;
};
