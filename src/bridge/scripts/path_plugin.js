window.__VELMORA_BRIDGE__.plugins.path = { sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ };
