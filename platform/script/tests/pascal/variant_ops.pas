program VariantOps;
{$mode delphi}
uses SysUtils, Variants, Math, DateUtils, StrUtils;
var v, w: Variant;
begin
  v := 5;
  w := '7';
  WriteLn(VarToStr(v + w) + ' ' + VarToStr(v * 2));
  v := 'abc';
  WriteLn(VarToStr(v + 'd'));
  v := 2.5;
  WriteLn(VarToStr(v * 2));
  v := Null;
  WriteLn(BoolToStr(VarIsNull(v), True) + ' [' + VarToStr(v) + ']');
  v := True;
  WriteLn(VarToStr(v));
  v := Unassigned;
  WriteLn(BoolToStr(VarIsEmpty(v), True));
end.
