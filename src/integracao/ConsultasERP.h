#pragma once
// The small ERP look-ups of a pass, on the pass's connection. Every value goes in as a
// bound parameter; table names go through the company's physical names.
#include <functional>
#include <memory>
#include <string>

namespace db {
class TJovDatabase;
class TJovQuery;
}  // namespace db

namespace integracao {

class ConsultasERP {
 public:
  using NomeFisico = std::function<std::string(const std::string& tabela)>;
  using Log = std::function<void(const std::string& mensagem, const std::string& tipo)>;

  ConsultasERP(db::TJovDatabase& base, NomeFisico dbLocal, Log log);

  // EMP_PARAM of company "001"; " " when the parameter is missing.
  std::string Parametro(const std::string& tipo, int codigo);
  // "" when not found or the look-up failed (logged).
  std::string CodigoRepresentante(const std::string& cnpj);
  std::string NomeRepresentante(const std::string& codRep);
  std::string HistoricoMoeda(const std::string& tipo, const std::string& abrev);

  bool ExistePedido4(const std::string& numero);
  bool ExistePedidoCliente(const std::string& pedCli);
  bool ExisteProduto(const std::string& codigo);  // false when the look-up failed (logged)
  bool ExisteTransportadora(const std::string& codigo);

 private:
  std::unique_ptr<db::TJovQuery> Query() const;
  db::TJovDatabase& base_;
  NomeFisico dbLocal_;
  Log log_;
};

}  // namespace integracao
