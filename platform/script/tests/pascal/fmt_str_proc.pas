program FmtStrProc;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s: String; x: Double; k: Int64;
begin
  Str(42, s);
  WriteLn('[' + s + ']');
  Str(42:6, s);
  WriteLn('[' + s + ']');
  Str(-7:3, s);
  WriteLn('[' + s + ']');
  Str(3.14159:8:2, s);
  WriteLn('[' + s + ']');
  Str(2.5:0:3, s);
  WriteLn('[' + s + ']');
  Str(-0.125:6:1, s);
  WriteLn('[' + s + ']');
  x := 1234.5;
  Str(x:10:1, s);
  WriteLn('[' + s + ']');
  Str(x:1:0, s);
  WriteLn('[' + s + ']');
  k := 9000000000;
  Str(k:12, s);
  WriteLn('[' + s + ']');
end.
