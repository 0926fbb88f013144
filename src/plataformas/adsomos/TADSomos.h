#pragma once
// The Adsomos connector: the platform's orders of the last days, 50 a page, each with its
// customer fetched from the platform, into the ERP with one stock reservation per item (the
// ERP batch and deposit the platform's option value stands for). Both credentials travel
// in headers of every request; events go to LOG_INTEGRACAO only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"

namespace db {
class TJovQuery;
}

class TADSomos : public plataformas::ConectorRest {
 public:
  TADSomos();
  ~TADSomos() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

  static constexpr int kPedidosPorPagina = 50;

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaCategorias() override;
  bool EnviaProdutos() override;
  RegrasGravacao Regras() const override;

  std::string ChavePedido(const integracao::JsonNode& pedido) const override;
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;
  std::optional<std::string> MensagemRetorno(const plataformas::SessaoRest& sessao) override;

  plataformas::ConfiguracaoRest Rest() const;

 private:
  // The ERP item row a platform option value stands for.
  struct ItemERP {
    std::string codigo, cor, tam, deposito, lote;
  };

  integracao::JsonNode BuscaClienteAPI(const std::string& id);
  void LeCliente(const integracao::JsonNode& cliente, plataformas::PedidoMapeado& p);
  void LeItens(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  bool BuscaProdutoERP(const std::string& id, ItemERP& item);

  // Invoices and the shipped status back to the platform.
  int BuscaIDStatusPedido(plataformas::SessaoRest& sessao, const std::string& nome);
  bool AssociaNotas(plataformas::SessaoRest& sessao);
  bool AssociaNota(plataformas::SessaoRest& sessao, db::TJovQuery& nota);
  bool EnviaStatusEnviado(plataformas::SessaoRest& sessao, int status);
  // The platform's orders of `rastreio` ("": invoiced, not yet reported; "FAT": reported).
  void AbreSQLPedidos(db::TJovQuery& query, const std::string& rastreio);

  // The catalogue: one platform product per code and colour, its batches the values of
  // one option.
  struct Produto;
  void MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const;
  void LeLinha(plataformas::SessaoRest& sessao, db::TJovQuery& query, Produto& p);
  net::Json CorpoProduto(const db::TJovQuery& query) const;
  static Criacao CriacaoLote(const std::string& lote);
  std::string EnviaLote(plataformas::SessaoRest& sessao, const db::TJovQuery& linha);
  void EnviaProduto(plataformas::SessaoRest& sessao, Produto& p);
  bool BuscaProdutoPrincipal(plataformas::SessaoRest& sessao, const std::string& idLote,
                             std::string& idProduto);
  bool PrecosAtacado(plataformas::SessaoRest& sessao, const Produto& p, const std::string& id,
                     bool novo);
  bool BuscaIDsPrecoAtacado(plataformas::SessaoRest& sessao, const std::string& id,
                            std::map<std::string, std::string>& precos);
  bool EnviaPrecoAtacado(plataformas::SessaoRest& sessao, const std::string& id,
                         const net::Json& corpo);
  bool AtualizaPrecoAtacado(plataformas::SessaoRest& sessao, const Produto& p,
                            const std::string& id);

  std::vector<plataformas::ItemLido> FPedidosLidos;
  std::unique_ptr<plataformas::SessaoRest> FSessaoPedidos;
};
