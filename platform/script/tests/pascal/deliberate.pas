program Deliberate;
{ Each line of output differs from the compiler's on purpose; the test names why. }
{$mode delphi}
uses SysUtils, Classes;

var
  i: Integer;
  d: Double;
  l: TStringList;

begin
  try
    i := StrToInt('abc');
  except
    on E: Exception do
      WriteLn(E.Message);
  end;
  WriteLn(IntToStr(StrToIntDef('9999999999', -1)));
  WriteLn(FormatFloat('0', -0.4));
  WriteLn(FormatFloat('0.00', -0.001));
  WriteLn(Format('%e', [12345.678]));
  WriteLn(IntToStr(Ord(High(Char))));
  d := 2.675;
  WriteLn(Format('%.2f', [d]) + ' ' + FormatFloat('0.00', d));
  d := 1.0005;
  WriteLn(Format('%.3f', [d]));
  try
    WriteLn(FormatDateTime('yyyy-mm-dd', -700000));
  except
    on E: Exception do
      WriteLn(E.ClassName);
  end;
  WriteLn('[' + FormatFloat('# ##0.00', -50) + ']');
  WriteLn('[' + FormatFloat('# ##0', 7) + ']');
  try
    WriteLn(DateToStr(EncodeDate(2024, 13, 1)));
  except
    on E: Exception do
      WriteLn(E.Message);
  end;
  WriteLn(IntToStr(SizeOf(Char)) + ' ' + IntToStr(SizeOf(Extended)));
  WriteLn(BoolToStr(SameText('čára', 'ČÁRA'), True) + ' ' + IntToStr(CompareText('čára', 'ČÁRA')));
  l := TStringList.Create;
  try
    l.Add('x=1');
    l.Add('y=2');
    l.Values['x'] := '';
    WriteLn(IntToStr(l.Count) + ' ' + l.CommaText);
  finally
    l.Free;
  end;
end.
