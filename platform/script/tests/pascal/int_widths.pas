program IntWidths;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
{$R-}{$Q-}
var b: Byte; w: Word; si: ShortInt; sm: SmallInt; c: Cardinal; i: Integer; k: Int64;
begin
  b := 250; b := b + 10;
  w := 65535; Inc(w);
  si := 127; Inc(si);
  sm := -32768; Dec(sm);
  c := 0; Dec(c);
  WriteLn(IntToStr(b) + ' ' + IntToStr(w) + ' ' + IntToStr(si) + ' ' + IntToStr(sm) + ' ' + IntToStr(c));
  i := High(Integer); Inc(i);
  WriteLn(IntToStr(i));
  k := High(Int64); Inc(k);
  WriteLn(IntToStr(k));
end.
