program VariantValues;
{$mode delphi}
uses SysUtils, Variants;

var
  v, w: Variant;
  i: Integer;
  s: String;

begin
  v := 1;
  v := v + 2.5;
  WriteLn(VarToStr(v));
  v := 'a';
  v := v + 'b';
  WriteLn(VarToStr(v));
  v := '10';
  v := v + 5;
  WriteLn(VarToStr(v));
  v := 7;
  w := 2;
  WriteLn(VarToStr(v / w) + ' ' + VarToStr(v div w) + ' ' + VarToStr(v mod w) + ' ' + VarToStr(v * w));
  v := True;
  i := v;
  WriteLn(VarToStr(v) + ' ' + IntToStr(i));
  v := Null;
  WriteLn('[' + VarToStr(v) + ']');
  v := '5';
  if v = 5 then WriteLn('equal as numbers');
  v := 2.5;
  i := v;
  WriteLn(IntToStr(i));
  v := 3.5;
  i := v;
  WriteLn(IntToStr(i));
  v := 12;
  s := v;
  WriteLn(s);
  v := 1.5;
  s := v;
  WriteLn(s);
  v := EncodeDate(2024, 1, 31);
  v := v + 1;
  WriteLn(VarToStr(v));
  v := Null;
  try
    i := v;
  except
    on E: Exception do
      WriteLn(E.ClassName);
  end;
  v := 5;
  w := '5';
  if v = w then WriteLn('same');
  v := 'b';
  w := 'a';
  if v > w then WriteLn('greater');
end.
