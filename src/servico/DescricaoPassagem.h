#pragma once
// What one pass runs, as the first lines of each cycle say it: the platform (number and
// name), the settings file and the ERP database.
#include <string>

// The platform's name for a settings number ("Shopify" for 13); "" outside 0 to 22.
std::string NomeComunicacao(int opcao);

// "Plataforma 13 (Shopify); configurações <file>; ERP <kind> <database>". A platform
// without a connector class says that nothing is exchanged. No user name or password.
std::string DescricaoPassagem(int opcao, bool temConector);
