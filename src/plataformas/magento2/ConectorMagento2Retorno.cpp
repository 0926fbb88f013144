// What the two Magento 2 order returns share: the phase queries, the comment and shipment
// requests, and the return state written back to the ERP.
#include <exception>

#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/magento2/ConectorMagento2.h"

namespace plataformas {

bool ConectorMagento2::AbreSQLRetorno(db::TJovQuery& query, std::vector<std::string> linhas,
                                      const std::string& alias, int dias, const std::string& fase) {
  try {
    const std::string colecao = ColecaoPadrao(FDadosPadraoPed);
    query.Close();
    query.SQL().Clear();
    // An ORDER BY stays last.
    std::string ordem;
    if (!linhas.empty() && linhas.back().rfind("ORDER BY", 0) == 0) {
      ordem = linhas.back();
      linhas.pop_back();
    }
    for (const std::string& linha : linhas) query.SQL().Add(linha);
    if (!colecao.empty()) query.SQL().Add("AND " + alias + ".COLECAO = :COLECAO");
    if (!ordem.empty()) query.SQL().Add(ordem);
    if (!colecao.empty()) query.ParamByName("COLECAO").SetAsString(colecao);
    query.ParamByName("DATA").SetAsDate(FDataInicial - dias);
    query.Open();
    return true;
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível carregar a estrutura do SQL de status " + fase + " " + e.what(),
                "E");
    return false;
  }
}

ConectorRest::Resultado ConectorMagento2::EnviaComentario(const std::string& id,
                                                          const net::Json& historico,
                                                          const Falha& falha,
                                                          const Falha& excecao) {
  SessaoRest sessao(Rest());
  const net::Json corpo = {{"statusHistory", historico}};
  // A comment is a record of its own: its status is its acceptance, never sent twice.
  return Envia(sessao, net::HttpMethod::Post, Efeito::Criacao,
               Recurso("/rest/default/V1/orders/{id}/comments").Segmento("id", id), &corpo, {200},
               falha, &excecao);
}

ConectorRest::Resultado ConectorMagento2::EnviaEnvio(const std::string& id, const net::Json& corpo,
                                                     const Falha& falha, const Falha& excecao) {
  SessaoRest sessao(Rest());
  // A shipment is made once: its status is its acceptance, whatever the body says.
  return Envia(sessao, net::HttpMethod::Post, Efeito::Criacao,
               Recurso("/rest/default/V1/order/{id}/ship").Segmento("id", id), &corpo, {200}, falha,
               &excecao);
}

bool ConectorMagento2::MarcaRetorno(const std::string& numero, const std::string& estado,
                                    const std::string& chave) {
  try {
    AtualizaStatusPedido(numero, estado);
    return true;
  } catch (const std::exception& e) {
    try {
      FTransaction->RollbackRetaining();
    } catch (const std::exception&) {
    }
    RegistraEvento(
        "O pedido " + chave +
            " foi atualizado na API, mas não foi possível gravar o "
            "status " +
            estado + " no ERP. Exceção " + e.what(),
        chave, Plataforma(), "Status do Pedido",
        "Pedido atualizado na API sem gravar o status " + estado + " no ERP. Excecao: " + e.what(),
        false);
    return false;
  }
}

}  // namespace plataformas
