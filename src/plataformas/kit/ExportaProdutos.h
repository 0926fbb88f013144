#pragma once
// The product export every connector repeats: for each export row, its digest, the compare
// with the digest stored at the last send, the request when the row changed, and the
// write-back of the platform id and digest to PA_ITEN only when the platform accepted it.
// A connector gives the rules of its rows and, through ProdutoExportado, each row's
// request and body; the kit owns the loop, the failure reporting and the stamping.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "integracao/RegistroMD5.h"
#include "net/HttpTypes.h"
#include "net/Json.h"
#include "plataformas/kit/ConectorRest.h"
#include "rtl/FormatSettings.h"

namespace data {
class DataSet;
}

namespace plataformas {

// How a connector's export rows hold their link to the platform.
struct RegrasExportacao {
  std::vector<std::string> foraDoMD5;  // columns left out of the row digest (any case)
  rtl::FormatSettings formato = rtl::DefaultFormatSettings();  // of the digest's texts
  std::string campoMD5 = "MD5";                                // the digest stored at the last send
  std::string campoId;  // the platform id stored; empty: none kept per row
  // Reports one write-back: `erro` null when it was written; a db::DatabaseError when the
  // statement failed, another exception when it failed before.
  std::function<void(const integracao::VinculoProduto&, const std::exception* erro)> avisoCarimbo;
};

// One changed row's request.
struct EnvioProduto {
  net::HttpMethod metodo = net::HttpMethod::Put;
  std::string recurso;
  net::Json corpo;
  std::vector<int> esperados;
  Falha falha;                        // a refusal, and a failed exchange unless...
  std::optional<Falha> falhaExcecao;  // ...this one is given
  // Beyond the platform's error reader (ConectorRest::ErroNoCorpo), what this request's
  // reply must carry: reads the reply and gives the failure to report when it is no
  // acceptance (the row is then not stamped), none when accepted. Must not raise.
  std::function<std::optional<Falha>(const SessaoRest& sessao)> recusa;
};

// What a connector gives the export loop for each row.
class ProdutoExportado {
 public:
  virtual ~ProdutoExportado() = default;
  // First, for every row: false passes it over. May complete the row before its digest.
  virtual bool Prepara(data::DataSet& linha) {
    (void)linha;
    return true;
  }
  // A row whose content is as it was sent.
  virtual void Inalterado(const data::DataSet& linha) { (void)linha; }
  // The request of a changed row; `novo`: the row was never sent.
  virtual EnvioProduto Envio(const data::DataSet& linha, bool novo) = 0;
  // After the platform accepted: what to write back (none: nothing), read from the reply.
  virtual std::optional<integracao::VinculoProduto> Aceito(const SessaoRest& sessao,
                                                           const data::DataSet& linha,
                                                           const std::string& md5) = 0;
  // After the send, whatever came of it.
  virtual void Enviado(const data::DataSet& linha, ConectorRest::Resultado resultado) {
    (void)linha;
    (void)resultado;
  }
  // An exception escaped the row's work: by default it ends the export.
  virtual void FalhaLinha(const SessaoRest& sessao, const data::DataSet& linha,
                          const std::exception& e) {
    (void)sessao;
    (void)linha;
    (void)e;
    throw;
  }
};

class ExportaProdutos {
 public:
  ExportaProdutos(ConectorRest& conector, RegrasExportacao regras);

  // The row's digest by the connector's rules.
  std::string MD5(const data::DataSet& linha) const;
  // Sent before and unchanged: a stored digest equal to `md5` and, when the connector
  // keeps one, a stored id.
  bool Inalterada(const data::DataSet& linha, const std::string& md5) const;
  // Never sent: no stored id, or (without ids) no stored digest.
  bool Nova(const data::DataSet& linha) const;
  // Writes the link back through the pass's one PA_ITEN writer and reports it; true when
  // it was written.
  bool Carimba(const integracao::VinculoProduto& vinculo);
  // Stamps that wait on a later request of their group (a product's own update after its
  // variants): Retem holds one; Libera writes those held when that request was accepted,
  // or drops them, so that their rows are sent again at the next pass.
  void Retem(integracao::VinculoProduto vinculo);
  void Libera(bool aceito);

  // The loop: every row of `linhas` from the first, through `produto`. A never-sent row
  // whose request is a POST creates its product (keyed by its Falha's key): it is marked
  // before it leaves (ConectorRest::Cria) and the mark goes once the row is stamped, so a
  // lost reply or a failed stamp holds it until a person checks. A refused row is
  // reported with one failed event while its refusal stands (its line every pass): a
  // stamped row ends it.
  void Executa(SessaoRest& sessao, data::DataSet& linhas, ProdutoExportado& produto);

 private:
  void ExportaLinha(SessaoRest& sessao, data::DataSet& linha, ProdutoExportado& produto);
  std::string Texto(const data::DataSet& linha, const std::string& campo) const;

  ConectorRest& conector_;
  RegrasExportacao regras_;
  std::vector<integracao::VinculoProduto> retidos_;
};

}  // namespace plataformas
